// The exception classes of the run-time layer. Every failure in Vellum is an exception derived
// from Exception and carrying a message; EAbort is the silent one that ends an operation
// without a report.
#pragma once

#include <exception>
#include <string>

namespace vellum {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}

  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // The class name as the user and the command-line tool print it ("EReadError").
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string FMessage;
};

// Declares an exception class that takes its base's constructors and reports its own name.
#define VELLUM_EXCEPTION_CLASS(Name, Base)                            \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

VELLUM_EXCEPTION_CLASS(EAbort, Exception);
VELLUM_EXCEPTION_CLASS(EStreamError, Exception);
VELLUM_EXCEPTION_CLASS(EReadError, EStreamError);
VELLUM_EXCEPTION_CLASS(EWriteError, EStreamError);
VELLUM_EXCEPTION_CLASS(EFileStreamError, EStreamError);
VELLUM_EXCEPTION_CLASS(EFOpenError, EFileStreamError);
VELLUM_EXCEPTION_CLASS(EFCreateError, EFileStreamError);
VELLUM_EXCEPTION_CLASS(EConvertError, Exception);
VELLUM_EXCEPTION_CLASS(EOutOfMemory, Exception);
VELLUM_EXCEPTION_CLASS(EIntError, Exception);
VELLUM_EXCEPTION_CLASS(EDivByZero, EIntError);
VELLUM_EXCEPTION_CLASS(EIntOverflow, EIntError);
VELLUM_EXCEPTION_CLASS(ERangeError, EIntError);
VELLUM_EXCEPTION_CLASS(EMathError, Exception);
VELLUM_EXCEPTION_CLASS(EZeroDivide, EMathError);
VELLUM_EXCEPTION_CLASS(EInvalidOp, EMathError);
VELLUM_EXCEPTION_CLASS(EOverflow, EMathError);

// The run-time layer's own message texts.
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";

// Ends the current operation silently: throws EAbort, which no handler reports.
[[noreturn]] void Abort();

// The class name of any exception: ClassName() for ours, "Exception" for the rest.
const char* ExceptionClassName(const std::exception& E) noexcept;

}  // namespace vellum
