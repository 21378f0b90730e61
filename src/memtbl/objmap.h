// The object map unit: TCustomObjMap and TObjMap, arrays of integer keys with an object
// reference beside each, and the process-wide GlobalObjMap with its lock GlobalObjMapLock.
//
// A map owns its two arrays, never the objects they refer to. The process-wide pair exists
// while a TObjMapUnit lives (the program's start-up holds one for its whole run); outside that
// both pointers are null. The lock is created and deleted with the map but taken by nothing in
// this program.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vellum {

class TCustomObjMap {
 public:
  // Both arrays start with room for 4 entries, none in use.
  TCustomObjMap();
  virtual ~TCustomObjMap();
  TCustomObjMap(const TCustomObjMap&) = delete;
  TCustomObjMap& operator=(const TCustomObjMap&) = delete;

  std::vector<int32_t>& Keys() noexcept { return FKeys; }
  // Parallel to Keys; the referenced objects belong to others.
  std::vector<void*>& Objects() noexcept { return FObjects; }
  int32_t ItemCount() const noexcept { return FItemCount; }

 protected:
  std::vector<int32_t> FKeys;
  std::vector<void*> FObjects;
  int32_t FItemCount = 0;
};

class TObjMap : public TCustomObjMap {};

// The process-wide map and its lock; null outside a TObjMapUnit's life.
extern TObjMap* GlobalObjMap;
extern std::recursive_mutex* GlobalObjMapLock;

// The unit's start-up and shut-down for the lifetime of the object: the lock is created, then
// the map; at the end the lock is deleted, then the map released. One at a time per process.
class TObjMapUnit {
 public:
  TObjMapUnit();
  ~TObjMapUnit();
  TObjMapUnit(const TObjMapUnit&) = delete;
  TObjMapUnit& operator=(const TObjMapUnit&) = delete;
};

}  // namespace vellum
