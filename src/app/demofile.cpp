/*
 * Builds reproducible sample message records from one seeded TDemoRandom. Each record's ID,
 * message, group, colour and auxiliary fields come from successive draws, and its message is
 * stitched together from fixed word lists. Every field takes its draws in a fixed order. Adding,
 * removing or reordering a draw, or editing a list, therefore changes every record that follows it
 * for the same seed.
 */
#include "app/demofile.h"

#include <array>
#include <string_view>

namespace vellum {

namespace {

// splitmix64: tiny, fast and, unlike the standard distributions, the same everywhere.
class TDemoRandom {
 public:
  explicit TDemoRandom(uint64_t Seed) : FState(Seed) {}
  // Each call adds a fixed step to FState and scrambles the sum with shifts and wrapping
  // multiplications, so the sequence depends only on the seed.
  uint64_t Next() {
    uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  // A number in [0, Bound).
  uint32_t Below(uint32_t Bound) { return static_cast<uint32_t>(Next() % Bound); }
  // True for Percent of the 100 possible draws, so Chance(30) holds about 30% of the time; 0 never
  // holds and 100 always does.
  bool Chance(uint32_t Percent) { return Below(100) < Percent; }
  template <typename T, size_t N>
  const T& Pick(const std::array<T, N>& Items) {
    // The index comes from Below(N), so it always lies inside the array.
    return Items[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint64_t FState;
};

constexpr std::array<std::string_view, 24> Subjects = {
    "Your party",     "The target",       "$s1",           "The clan hall",
    "Your pet",       "The merchant",     "The alliance",  "The gatekeeper",
    "Your weapon",    "The castle siege", "The raid boss", "The warehouse",
    "Your inventory", "The quest",        "The auction",   "The guard captain",
    "Your mentor",    "The fortress",     "The ferry",     "The arena",
    "Your summon",    "The olympiad",     "The manor",     "The academy"};
constexpr std::array<std::string_view, 24> Verbs = {
    "cannot attack",     "has joined",        "has left",        "received",
    "was defeated by",   "is preparing",      "has declined",    "will attack",
    "has accepted",      "failed to enchant", "is too far from", "has dismissed",
    "must wait for",     "has summoned",      "restored",        "lost",
    "is protected from", "has challenged",    "will open",       "has closed",
    "requested",         "cannot carry",      "has sold",        "is unable to reach"};
constexpr std::array<std::string_view, 24> Objects = {"the northern gate",
                                                      "$s2 adena",
                                                      "your request",
                                                      "the selected item",
                                                      "this area",
                                                      "the enemy clan",
                                                      "$c1",
                                                      "a sealed chest",
                                                      "the next round",
                                                      "the harbour",
                                                      "$s1 points",
                                                      "the ancient crystal",
                                                      "your pledge",
                                                      "the trade window",
                                                      "the dungeon entrance",
                                                      "the blessed scroll",
                                                      "%d seconds",
                                                      "the attack signal",
                                                      "the western tower",
                                                      "a mysterious voice",
                                                      "the spirit ore",
                                                      "the bridge",
                                                      "your party leader",
                                                      "the treasury"};
constexpr std::array<std::string_view, 8> Tails = {
    "Please try again later",     "This cannot be undone",         "Check your inventory",
    "Only the leader can decide", "The attack will begin shortly", "Wait for the next cycle",
    "Contact the game master",    "Your progress has been saved"};
constexpr std::array<std::string_view, 6> Sounds = {"",        "snd_alert", "snd_notice",
                                                    "snd_war", "snd_quest", "snd_system"};
// Colour bytes as the file stores them (blue, green, red): white, and a few accents.
constexpr std::array<uint32_t, 10> Colors = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x00FFFF, 0x0000FF,
                                             0x00FF00, 0xFF9900, 0xB0B0B0, 0x3399FF, 0x7FFF7F};

// Takes three picks in order and gives a sentence such as "The ferry has closed the bridge."
std::string MakeSentence(TDemoRandom& R) {
  std::string Text;
  Text.append(R.Pick(Subjects)).append(" ").append(R.Pick(Verbs)).append(" ");
  Text.append(R.Pick(Objects)).append(".");
  return Text;
}

std::string MakeMessage(TDemoRandom& R) {
  // Shape splits the messages: 0–1 are empty, 2–59 are one sentence, 60–94 get one or two more
  // pieces, and 95–99 get one to eight more.
  uint32_t Shape = R.Below(100);
  if (Shape < 2) return "";
  std::string Text = MakeSentence(R);
  if (Shape < 60) return Text;
  // Longer messages: more sentences, up to a few hundred characters.
  uint32_t More = 1 + R.Below(Shape < 95 ? 2 : 8);
  for (uint32_t I = 0; I < More; ++I) {
    Text.append(" ");
    // Each extra piece follows a space and is a fixed tail sentence 30% of the time, otherwise
    // another generated sentence.
    if (R.Chance(30))
      Text.append(R.Pick(Tails)).append(".");
    else
      Text.append(MakeSentence(R));
  }
  return Text;
}

}  // namespace

std::vector<TMsg> MakeDemoMessages(const TDemoOptions& Options) {
  TDemoRandom R(Options.Seed);
  std::array<int32_t, 40> Groups;
  for (size_t I = 0; I < Groups.size(); ++I) Groups[I] = static_cast<int32_t>(I);

  std::vector<TMsg> Msgs;
  // Zero or negative Records reserves nothing, and the loop below does not run, so the result is
  // empty.
  Msgs.reserve(static_cast<size_t>(Options.Records > 0 ? Options.Records : 0));
  // Ordinary IDs are even and ascend; those out of order are odd, so they rarely collide.
  int32_t NextId = 2;
  for (int32_t I = 0; I < Options.Records; ++I) {
    TMsg Msg;
    uint32_t Order = R.Below(100);
    // The first record always lands here, so the duplicate branch only runs once Msgs is
    // non-empty. The ID is odd, NextId + 1 + 2k with k in [0, 50): with NextId 2 and k 3 it is 9,
    // ahead of later even IDs.
    if (Order < 9 || I == 0) {
      Msg.ID = NextId + 1 + 2 * static_cast<int32_t>(R.Below(50));  // ahead of its place
    } else if (Order < 10) {
      // Order 9, one draw in 100, copies the ID of a random earlier record.
      Msg.ID = Msgs[R.Below(static_cast<uint32_t>(Msgs.size()))].ID;  // a duplicate
    } else {
      // The remaining 90 draws take the next even ID, and NextId moves on, so this branch never
      // gives the same ID twice.
      Msg.ID = NextId;
      NextId += 2;
    }
    // Zero in 80% of records, otherwise 0 to 9.
    Msg.AuxInt = R.Chance(80) ? 0 : static_cast<int32_t>(R.Below(10));
    Msg.Message = MakeMessage(R);
    // A skewed spread: low groups are far more common, as in real tables.
    uint32_t G = R.Below(static_cast<uint32_t>(Groups.size()));
    // With a 70% chance the draw folds into 0–7 (G 13 gives group 5), otherwise it is any of 0–39,
    // so low groups dominate.
    Msg.Group = Groups[R.Chance(70) ? G % 8 : G];
    Msg.ColorBytes = R.Pick(Colors);
    Msg.AuxByte = static_cast<uint8_t>(R.Below(4));
    Msg.AuxText1 = R.Chance(85) ? "" : std::string(R.Pick(Sounds));
    Msg.AuxText2 = R.Chance(90) ? "" : "ttp_" + std::to_string(R.Below(1000));
    // In 20% of records one byte at a random position 0–19 of AuxBlock is set; the other bytes
    // stay as constructed.
    if (R.Chance(20)) Msg.AuxBlock[R.Below(20)] = static_cast<uint8_t>(R.Below(256));
    Msg.AuxText3 = R.Chance(95) ? "" : "none";
    Msg.AuxText4 = R.Chance(95) ? "" : std::string(R.Pick(Sounds));
    Msgs.push_back(std::move(Msg));
  }
  return Msgs;
}

}  // namespace vellum
