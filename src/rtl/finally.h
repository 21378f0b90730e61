// TFinally: runs a clean-up when its scope ends, however it ends. For the "always, in this
// order" steps of an operation that must run after success and failure alike.
#pragma once

#include <exception>
#include <utility>

#include "rtl/errordisplay.h"

namespace vellum {

template <typename F>
class TFinally {
 public:
  explicit TFinally(F Action) : FAction(std::move(Action)) {}
  // A clean-up that fails cannot throw out of a destructor (the operation may already be
  // failing); its error goes to the application's error display instead.
  ~TFinally() {
    try {
      FAction();
    } catch (const std::exception& E) {
      ShowException(E);
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F FAction;
};

}  // namespace vellum
