// TISet: a set of signed 32-bit integers kept as a sorted array, with binary-search lookup and
// insertion and removal in place. Small and allocation-light: emptying keeps the capacity, and
// growth roughly doubles it (4, 10, 22, 46, ...).
//
// Not thread-safe: a set shared between threads needs its user's lock around every call.
#pragma once

#include <cstdint>
#include <memory>

namespace vellum {

class TISet {
 public:
  // Capacity 4, no members.
  TISet();
  virtual ~TISet() = default;
  TISet(const TISet&) = delete;
  TISet& operator=(const TISet&) = delete;

  // The index of Value among the members, or -1.
  int32_t IndexOf(int32_t Value) const noexcept;
  bool Contains(int32_t Value) const noexcept { return IndexOf(Value) != -1; }

  // True when Value was absent: a slot has been opened for it at Pos and Count already includes
  // it; the caller must write Value there before the set is used again. False when Value is
  // present at Pos.
  bool FindInsertPos(int32_t Value, int32_t& Pos);
  // True when Value was new.
  bool Add(int32_t Value);
  // Removes the member at Index, which must lie in 0 .. Count - 1 (ERangeError otherwise).
  void Delete(int32_t Index);
  // True when Value was a member.
  bool Remove(int32_t Value);
  // Forgets every member; the capacity stays. A subclass may extend it.
  virtual void Clear();

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return FCapacity; }
  // The member at Index, in ascending order; Index must lie in 0 .. Count - 1.
  int32_t operator[](int32_t Index) const noexcept { return FItems[Index]; }

 private:
  std::unique_ptr<int32_t[]> FItems;
  int32_t FCapacity = 0;
  int32_t FCount = 0;
};

}  // namespace vellum
