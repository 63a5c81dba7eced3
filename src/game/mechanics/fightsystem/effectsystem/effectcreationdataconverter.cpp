/*
 * Turns the text properties of an effect definition into typed values. Both Get forms look up the
 * key and pass the text through ConvertInto, which picks the conversion by type and adds the key,
 * text and target type to an error. They differ only when the key is missing: one throws, the
 * other uses the caller's default.
 */
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

#include <exception>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/valueparsing/valueconverter.h"

namespace vantorq::effectsystem {

namespace {
// Left undefined for other types, so converting to a type without a specialisation fails at
// compile time.
template <class T>
struct TypeText;
template <>
struct TypeText<std::string> {
  static constexpr const char* text = "std::string";
};
template <>
struct TypeText<float> {
  static constexpr const char* text = "float";
};
template <>
struct TypeText<int> {
  static constexpr const char* text = "int";
};
template <>
struct TypeText<std::vector<std::string>> {
  static constexpr const char* text = "std::vector<std::string>";
};
template <>
struct TypeText<std::vector<float>> {
  static constexpr const char* text = "std::vector<float>";
};
template <>
struct TypeText<std::vector<int>> {
  static constexpr const char* text = "std::vector<int>";
};

template <class T>
T ConvertText(const std::string& text) {
  // Chosen at compile time; for float and int the ValueConverter branch is discarded and never
  // instantiated.
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, int>) {
    return stdNumericConversionWrapper<T>(text);
  } else {
    return ValueConverter<T>::Convert(text);
  }
}

template <class T>
void ConvertInto(const std::string& key, const std::string& text, T& out) {
  try {
    // The assignment comes after the conversion, so `out` keeps its old value when the conversion
    // throws.
    out = ConvertText<T>(text);
  } catch (const RuntimeError&) {
    // A failing "abc" under atk_piercing reads: unable to convert property 'atk_piercing' from
    // 'abc' to 'float'. Only RuntimeError is wrapped this way; other exceptions pass through
    // unchanged.
    VANTORQ_THROW_NESTED("unable to convert property '" << key << "' from '" << text << "' to '"
                                                        << TypeText<T>::text << "'");
  }
}
}  // namespace

template <class T>
void EffectCreationDataConverter::Get(const EffectCreationData& data, const std::string& key,
                                      T& out) {
  const auto it = data.properties.find(key);
  if (it == data.properties.end()) VANTORQ_THROW("missing property '" << key << "'");
  ConvertInto(key, it->second, out);
}

// The default stands in for a missing key only. Text that is present but can't be converted still
// throws, so a typing mistake in a value doesn't silently become the default.
void EffectCreationDataConverter::Get(const EffectCreationData& data, const std::string& key,
                                      float& out, float defaultValue) {
  const auto it = data.properties.find(key);
  if (it == data.properties.end()) {
    out = defaultValue;
    return;
  }
  ConvertInto(key, it->second, out);
}

// The template body is visible only in this source file, so callers elsewhere can link only
// against the types instantiated here. A new type needs a line here and a TypeText specialisation.
template void EffectCreationDataConverter::Get<std::string>(const EffectCreationData&,
                                                            const std::string&, std::string&);
template void EffectCreationDataConverter::Get<float>(const EffectCreationData&, const std::string&,
                                                      float&);
template void EffectCreationDataConverter::Get<int>(const EffectCreationData&, const std::string&,
                                                    int&);
template void EffectCreationDataConverter::Get<std::vector<std::string>>(const EffectCreationData&,
                                                                         const std::string&,
                                                                         std::vector<std::string>&);
template void EffectCreationDataConverter::Get<std::vector<float>>(const EffectCreationData&,
                                                                   const std::string&,
                                                                   std::vector<float>&);
template void EffectCreationDataConverter::Get<std::vector<int>>(const EffectCreationData&,
                                                                 const std::string&,
                                                                 std::vector<int>&);

}  // namespace vantorq::effectsystem
