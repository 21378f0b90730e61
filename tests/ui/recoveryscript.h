// The scripted run of the recovery test: a seed's steps (posted messages, undo, redo) on a
// message file of RowCount rows, and what the table and its history hold after the first N of
// them. The driver program runs the steps in a real window; the test kills it and checks what
// the next window brings back against this model.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vellum::test {

struct TScriptStep {
  enum TKind { skPost, skUndo, skRedo } Kind;
  int RecNo = 0;  // of a post, from 1
  std::string Message;
};

inline constexpr int RecoveryRowCount = 4;

inline std::string RecoveryRowText(int RecNo) {
  return "Row " + std::to_string(RecNo);
}

inline std::vector<TScriptStep> MakeScript(uint32_t Seed, int Count) {
  std::mt19937 Random(Seed);
  std::vector<TScriptStep> Steps;
  for (int I = 0; I < Count; ++I) {
    const int Dice = static_cast<int>(Random() % 10);
    if (Dice < 6) {
      const int RecNo = static_cast<int>(Random() % RecoveryRowCount) + 1;
      // Each text once, so that a step brought back twice or missed shows.
      Steps.push_back({TScriptStep::skPost, RecNo, "Step " + std::to_string(I + 1)});
    } else {
      Steps.push_back({Dice < 8 ? TScriptStep::skUndo : TScriptStep::skRedo, 0, {}});
    }
  }
  return Steps;
}

// The table's messages and the depths of the undo and redo histories.
struct TScriptModel {
  std::vector<std::string> Messages;
  std::vector<std::pair<int, std::string>> Undone, Done;  // (RecNo, the text before)

  TScriptModel() {
    for (int R = 1; R <= RecoveryRowCount; ++R) Messages.push_back(RecoveryRowText(R));
  }
  void Apply(const TScriptStep& Step) {
    auto Swap = [this](std::vector<std::pair<int, std::string>>& From,
                       std::vector<std::pair<int, std::string>>& To) {
      if (From.empty()) return;
      auto [RecNo, Text] = From.back();
      From.pop_back();
      To.push_back({RecNo, Messages[static_cast<size_t>(RecNo - 1)]});
      Messages[static_cast<size_t>(RecNo - 1)] = Text;
    };
    switch (Step.Kind) {
      case TScriptStep::skPost:
        Done.push_back({Step.RecNo, Messages[static_cast<size_t>(Step.RecNo - 1)]});
        Messages[static_cast<size_t>(Step.RecNo - 1)] = Step.Message;
        Undone.clear();
        break;
      case TScriptStep::skUndo:
        Swap(Done, Undone);
        break;
      case TScriptStep::skRedo:
        Swap(Undone, Done);
        break;
    }
  }
};

}  // namespace vellum::test
