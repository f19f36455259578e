#pragma once

namespace kavri {

// Trilinear lookups of n table positions in place (r, g, b planes in table cells, red fastest in
// the table of size³ colours): the cell is clamped to 0…top and made 0 where it is not finite, so
// that a weight outside 0…1 extends the slope of the edge cells. Every vector width gives the
// same result bit for bit: each mix is x + (y − x)·w, rounded after the product and the sum.
void cubeLookups(float* r, float* g, float* b, int n, const float* table, int size, float top);

}  // namespace kavri
