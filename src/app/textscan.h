// Finding bytes in a text sixteen at a time. Messages are short, but a check of a million of
// them searches each several times, and the library's search for one of several bytes looks
// at one byte at a time.
#pragma once

#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vellum {

// The place of the first byte of Text from From on that Wanted says is wanted (Wanted is also
// given sixteen bytes at a time, answering a mask with 0xFF at each wanted byte); npos when
// there is none.
template <class TByteTest, class TBlockTest>
size_t FindFirstWanted(std::string_view Text, size_t From, TByteTest Wanted,
                       [[maybe_unused]] TBlockTest WantedIn) noexcept {
  const char* const Data = Text.data();
  size_t At = From;
#ifdef __SSE2__
  for (; At + 16 <= Text.size(); At += 16) {
    const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
    if (const int Found = _mm_movemask_epi8(WantedIn(Block)); Found != 0)
      return At + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(Found)));
  }
#endif
  for (; At < Text.size(); ++At)
    if (Wanted(static_cast<unsigned char>(Data[At]))) return At;
  return std::string_view::npos;
}

// The place of the first of the bytes A, B and C in Text from From on; npos when none is.
inline size_t FindAnyOf(std::string_view Text, size_t From, char A, char B, char C) noexcept {
  return FindFirstWanted(
      Text, From,
      [=](unsigned char Byte) {
        return Byte == static_cast<unsigned char>(A) || Byte == static_cast<unsigned char>(B) ||
               Byte == static_cast<unsigned char>(C);
      },
#ifdef __SSE2__
      [=](__m128i Block) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Block, _mm_set1_epi8(A)),
                                         _mm_cmpeq_epi8(Block, _mm_set1_epi8(B))),
                            _mm_cmpeq_epi8(Block, _mm_set1_epi8(C)));
      }
#else
      nullptr
#endif
  );
}

// The place of the first control character (below 0x20, or 0x7F) in Text from From on; npos
// when there is none.
inline size_t FindControl(std::string_view Text, size_t From) noexcept {
  return FindFirstWanted(
      Text, From, [](unsigned char Byte) { return Byte < 0x20 || Byte == 0x7F; },
#ifdef __SSE2__
      [](__m128i Block) {
        // Below 0x20 unsigned: the byte equals its minimum with 0x1F.
        const __m128i Low = _mm_cmpeq_epi8(_mm_min_epu8(Block, _mm_set1_epi8(0x1F)), Block);
        return _mm_or_si128(Low, _mm_cmpeq_epi8(Block, _mm_set1_epi8(0x7F)));
      }
#else
      nullptr
#endif
  );
}

}  // namespace vellum
