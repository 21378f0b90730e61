// TFiler: what a component's DefineProperties sees when the component is written to or read
// from a form file: it defines binary properties by name with a reader and a writer of their
// bytes. TPropertyWriter and TPropertyReader are the two directions over a name -> bytes map,
// which is what the form file keeps of a component's binary properties.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "rtl/memorystream.h"

namespace vellum {

using TStreamProc = std::function<void(TMemoryStream& Stream)>;

class TFiler {
 public:
  virtual ~TFiler() = default;
  // Reading: ReadData gets the property's stored bytes (position 0) when the file has them.
  // Writing: when HasData, WriteData fills an empty stream that becomes the property's bytes;
  // without HasData the property is left out of the file.
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;
};

using TBinaryProperties = std::map<std::string, std::string>;

class TPropertyWriter : public TFiler {
 public:
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override {
    if (!HasData || !WriteData) return;
    TMemoryStream Stream;
    WriteData(Stream);
    FProperties[Name].assign(reinterpret_cast<const char*>(Stream.Memory()),
                             static_cast<size_t>(Stream.Size()));
  }
  const TBinaryProperties& Properties() const noexcept { return FProperties; }

 private:
  TBinaryProperties FProperties;
};

class TPropertyReader : public TFiler {
 public:
  explicit TPropertyReader(TBinaryProperties Properties) : FProperties(std::move(Properties)) {}
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc&, bool) override {
    const auto It = FProperties.find(Name);
    if (It == FProperties.end() || !ReadData) return;
    TMemoryStream Stream;
    Stream.WriteBuffer(It->second.data(), static_cast<int64_t>(It->second.size()));
    Stream.SetPosition(0);
    ReadData(Stream);
  }

 private:
  TBinaryProperties FProperties;
};

}  // namespace vellum
