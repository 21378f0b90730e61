// The invented rows of the table and evaluator benchmarks, of the editor's shape (ID, Group,
// Message, Color): messages of 3 to 14 words, the same for the same seed; about one in five
// holds "attack".
#pragma once

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vellum::bench {

struct TRow {
  int Id, Group, Color;
  std::string Message;
};

// Count rows with ascending odd IDs, groups 0 to Groups - 1 and random colours.
inline std::vector<TRow> MakeRows(int Count, unsigned Seed, int Groups = 40) {
  static const char* Words[] = {
      "the",    "target", "cannot", "be",    "used",  "while",  "your",  "party",   "member",
      "is",     "away",   "item",   "quest", "has",   "been",   "added", "to",      "inventory",
      "you",    "are",    "too",    "far",   "from",  "castle", "clan",  "war",     "begins",
      "attack", "skill",  "failed", "siege", "under", "your",   "gate",  "request", "denied"};
  std::mt19937 Rng(Seed);
  std::vector<TRow> Made(static_cast<size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    TRow& R = Made[static_cast<size_t>(I)];
    R.Id = I * 2 + 1;
    R.Group = static_cast<int>(Rng() % static_cast<unsigned>(Groups));
    R.Color = static_cast<int>(Rng() & 0xFFFFFF);
    const int N = 3 + static_cast<int>(Rng() % 12);
    for (int W = 0; W < N; ++W) {
      if (W) R.Message += ' ';
      R.Message += Words[Rng() % std::size(Words)];
    }
  }
  return Made;
}

}  // namespace vellum::bench
