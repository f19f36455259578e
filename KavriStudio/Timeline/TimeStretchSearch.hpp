#pragma once

#include <cstdint>

namespace kavri {

// The four sums the time stretcher scores a candidate by, for `count` candidates one sample apart:
// candidate j reads `left + j` and `right + j` against the previous frame's tail `tailLeft` and
// `tailRight`, all `n` samples long, and gets
//   sums[4j]     = Σ tailLeft·left,  sums[4j + 1] = Σ tailRight·right,
//   sums[4j + 2] = Σ left·left,      sums[4j + 3] = Σ right·right,
// each summed exactly as stretchDot() sums it, so that the results do not depend on the vector
// width the machine offers (the widest is chosen at run time).
void stretchSimilaritySums(const float* tailLeft, const float* tailRight, const float* left, const float* right, int n,
                           int count, float* sums);

// Σ a·b over n samples: eight running sums, one per lane of eight, added pairwise, then the last
// n mod 8 products one by one.
float stretchDot(const float* a, const float* b, int n);

// sumLeft[i] += left[i]·window[i], sumRight[i] += right[i]·window[i], sumWindow[i] += window[i].
void stretchOverlapAdd(const float* left, const float* right, const float* window, int n, float* sumLeft, float* sumRight,
                       float* sumWindow);
// left[i] = sumLeft[i] / sumWindow[i], the same for right; false when a window sum is not above 0
// or a result is not finite (every result is written either way).
bool stretchNormalise(const float* sumLeft, const float* sumRight, const float* sumWindow, int n, float* left, float* right);
// Stereo frames to two channels and back.
void stretchDeinterleave(const float* interleaved, std::int64_t frames, float* left, float* right);
void stretchInterleave(const float* left, const float* right, std::int64_t frames, float* interleaved);

}  // namespace kavri
