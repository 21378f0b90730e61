/*
 * Checks that a component registered through FreeNotification gets one opRemove notification when
 * the watched component is destroyed, that a holder destroyed first drops out of the watched
 * component's list, and that binary property data round-trips through TPropertyWriter and
 * TPropertyReader. THolder ties these together: Hold records a pointer and registers for
 * notification, Notification clears it and counts the call, and DefineProperties exposes Stored as
 * one binary property.
 */
#include "rtl/component.h"

#include <gtest/gtest.h>

#include <memory>

#include "rtl/filer.h"

namespace vellum {
namespace {

// Holds a pointer to another component and drops it when told the other one is going.
class THolder : public TComponent {
 public:
  // Cleared only by Notification, so a value other than null after the watched component is gone
  // means no notice arrived.
  TComponent* Held = nullptr;
  int Removals = 0;
  std::string Stored;
  void Hold(TComponent* C) {
    Held = C;
    FreeNotification(C);
  }
  // The last argument decides whether the writer records the property, so an empty Stored leaves
  // the writer with no entries.
  void DefineProperties(TFiler& Filer) override {
    Filer.DefineBinaryProperty(
        "Data",
        [this](TMemoryStream& S) {
          // Sized from the stream rather than by a terminator, so zero bytes inside the data
          // survive, as the three-byte "a\0b" case shows.
          Stored.resize(static_cast<size_t>(S.Size()));
          S.ReadBuffer(Stored.data(), S.Size());
        },
        [this](TMemoryStream& S) {
          S.WriteBuffer(Stored.data(), static_cast<int64_t>(Stored.size()));
        },
        !Stored.empty());
  }

 protected:
  void Notification(TComponent* C, TOperation Operation) override {
    // Notices about any other component are ignored, so Removals counts only the removal of Held.
    if (Operation == opRemove && C == Held) {
      Held = nullptr;
      ++Removals;
    }
  }
};

TEST(ComponentTest, FreeNotificationTellsTheHolderOnce) {
  THolder Holder;
  {
    TComponent Other;
    Holder.Hold(&Other);
    Holder.FreeNotification(&Other);  // asking twice is asking once
  }
  EXPECT_EQ(Holder.Held, nullptr);
  EXPECT_EQ(Holder.Removals, 1);
}

TEST(ComponentTest, AHolderThatGoesFirstIsForgotten) {
  auto Other = std::make_unique<TComponent>();
  THolder Staying;
  Staying.Hold(Other.get());
  {
    THolder Leaving;
    // Leaving registers with Other and is destroyed first; Other must no longer hold it when Other
    // itself goes.
    Leaving.Hold(Other.get());
  }
  Other.reset();  // tells the staying holder only (the sanitizer build catches the other)
  EXPECT_EQ(Staying.Removals, 1);
}

TEST(ComponentTest, BinaryPropertiesRoundTripAndAreLeftOutWhenEmpty) {
  THolder Writer;
  TPropertyWriter Out;
  Writer.DefineProperties(Out);
  EXPECT_TRUE(Out.Properties().empty());
  Writer.Stored = std::string("a\0b", 3);
  TPropertyWriter Out2;
  Writer.DefineProperties(Out2);
  ASSERT_EQ(Out2.Properties().count("Data"), 1u);
  THolder Reader;
  TPropertyReader In(Out2.Properties());
  Reader.DefineProperties(In);
  EXPECT_EQ(Reader.Stored, std::string("a\0b", 3));
}

}  // namespace
}  // namespace vellum
