/*
 * Defines the process-wide object map and its recursive lock: a TObjMapUnit creates both when
 * constructed and deletes both when destroyed, nulling each pointer.
 */
#include "memtbl/objmap.h"

namespace vellum {

TObjMap* GlobalObjMap = nullptr;
std::recursive_mutex* GlobalObjMapLock = nullptr;

TCustomObjMap::TCustomObjMap() : FKeys(4), FObjects(4) {}

TCustomObjMap::~TCustomObjMap() = default;

TObjMapUnit::TObjMapUnit() {
  // The lock stays in a unique_ptr until the map is built, so it is freed, not leaked, if new
  // TObjMap throws.
  auto Lock = std::make_unique<std::recursive_mutex>();
  GlobalObjMap = new TObjMap();
  GlobalObjMapLock = Lock.release();
}

TObjMapUnit::~TObjMapUnit() {
  delete GlobalObjMapLock;
  GlobalObjMapLock = nullptr;
  delete GlobalObjMap;
  GlobalObjMap = nullptr;
}

}  // namespace vellum
