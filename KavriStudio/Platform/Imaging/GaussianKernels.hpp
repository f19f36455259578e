#pragma once

// The inner loops of the separable Gaussian, for the Imaging module's own files only. Each is
// compiled for every vector width the library knows and picked for the processor at run time.

namespace kavri::imaging::kernels {

// One row of RGBA floats filtered along x: out[i] = w[0]·c[i] + Σ_{k=1…r} w[k]·(c[i − 4k] + c[i + 4k])
// for i < count (count a multiple of 4). c must be readable from −4r to count + 4r.
void symmetricRow(const float* c, float* out, int count, const float* w, int r);

// Rows filtered along y: out[y][i] = w[0]·in[y + r][i] + Σ_{k=1…r} w[k]·(in[y + r − k][i] + in[y + r + k][i])
// for y < outRows and i < count. in holds outRows + 2r row pointers (a row of zeros where the
// input has none).
void symmetricColumns(const float* const* in, float* const* out, int outRows, int count, const float* w, int r);

}  // namespace kavri::imaging::kernels
