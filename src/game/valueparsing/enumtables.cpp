/*
 * Maps the names used in entity definitions to enumeration values. Four functions hand out their
 * table by reference, and the converters keep theirs private and search it through LookupName, so
 * an unlisted name comes out as the value 0. Each table is a constant local static, built on the
 * first call and shared by later ones. A new enumerator becomes reachable by text only once its
 * name is added here. The fixture list at the end has no table of its own and passes each name on
 * to FixtureIDFromText.
 */
#include "game/valueparsing/enumtables.h"

namespace vantorq {
// The reference points to a static map, so callers may keep it while the program runs. C++
// guarantees that the map is built once even if two threads make the first call together.
const std::map<std::string, TriggerScope>& TriggerScopeNameMap() {
  static const std::map<std::string, TriggerScope> names{
      {"Self", TriggerScope::Self},       {"User", TriggerScope::User},
      {"Visible", TriggerScope::Visible}, {"Active", TriggerScope::Active},
      {"Global", TriggerScope::Global},   {"System", TriggerScope::System},
  };
  return names;
}

// "none" is an ordinary entry with its own enumerator. A misspelt name does not end up there by
// rule: through LookupName it gives whichever equation has the value 0.
const std::map<std::string, TweenEquation>& TweenEquationNameMap() {
  using T = TweenEquation;
  static const std::map<std::string, TweenEquation> names{
      {"linear", T::linear},
      {"quadraticIn", T::quadraticIn},
      {"quadraticOut", T::quadraticOut},
      {"quadraticInOut", T::quadraticInOut},
      {"cubicIn", T::cubicIn},
      {"cubicOut", T::cubicOut},
      {"cubicInOut", T::cubicInOut},
      {"quarticIn", T::quarticIn},
      {"quarticOut", T::quarticOut},
      {"quarticInOut", T::quarticInOut},
      {"quinticIn", T::quinticIn},
      {"quinticOut", T::quinticOut},
      {"quinticInOut", T::quinticInOut},
      {"sinusoidalIn", T::sinusoidalIn},
      {"sinusoidalOut", T::sinusoidalOut},
      {"sinusoidalInOut", T::sinusoidalInOut},
      {"exponentialIn", T::exponentialIn},
      {"exponentialOut", T::exponentialOut},
      {"exponentialInOut", T::exponentialInOut},
      {"circularIn", T::circularIn},
      {"circularOut", T::circularOut},
      {"circularInOut", T::circularInOut},
      {"none", T::none},
  };
  return names;
}

// "Actor" and "Actor2" are separate keys, and the whole text has to match, so neither is found by
// way of the other.
const std::map<std::string, physics::PhysicsBodyCreatorType>& PhysicsBodyCreatorTypeNameMap() {
  using T = physics::PhysicsBodyCreatorType;
  static const std::map<std::string, T> names{
      {"Empty", T::Empty},
      {"Actor", T::Actor},
      {"Enemy", T::Enemy},
      {"PolygonBody", T::PolygonBody},
      {"CircleBody", T::CircleBody},
      {"Actor2", T::Actor2},
      {"ByObjectShape", T::ByObjectShape},
  };
  return names;
}

// A map keeps one entry per key, so a name listed twice here would lose one of its values without
// any message.
const std::map<std::string, TMXObjectShapeType>& TMXObjectShapeTypeNameMap() {
  using T = TMXObjectShapeType;
  static const std::map<std::string, T> names{
      {"Rect", T::Rect},         {"Ellipse", T::Ellipse}, {"Polygon", T::Polygon},
      {"Polyline", T::Polyline}, {"Point", T::Point},
  };
  return names;
}

// Case counts: "Left" is found, while "left" is not in the table and gives the value 0, just as an
// empty text does.
ObjectDirection ValueConverter<ObjectDirection>::Convert(const std::string& text) {
  using T = ObjectDirection;
  static const std::map<std::string, T> names{
      {"Neutral", T::Neutral}, {"Left", T::Left}, {"Right", T::Right}};
  return LookupName(names, text);
}

// To add a way of triggering, extend both the enumeration and this table; the compiler does not
// notice an enumerator that has no name here.
TriggerExecuteOn ValueConverter<TriggerExecuteOn>::Convert(const std::string& text) {
  using T = TriggerExecuteOn;
  static const std::map<std::string, T> names{
      {"Contact", T::Contact}, {"Use", T::Use}, {"Pressed", T::Pressed}, {"Custom", T::Custom}};
  return LookupName(names, text);
}

// "External" is a value of its own and not a prefix that covers "ExternalGround" and
// "ExternalAir".
EntitySpawnerLocationChooseType ValueConverter<EntitySpawnerLocationChooseType>::Convert(
    const std::string& text) {
  using T = EntitySpawnerLocationChooseType;
  static const std::map<std::string, T> names{{"Internal", T::Internal},
                                              {"ExternalGround", T::ExternalGround},
                                              {"ExternalAir", T::ExternalAir},
                                              {"External", T::External}};
  return LookupName(names, text);
}

// No trimming takes place here: "Forward" is found, but "Forward " with a trailing space gives the
// value 0.
PathFollowMode ValueConverter<PathFollowMode>::Convert(const std::string& text) {
  using T = PathFollowMode;
  static const std::map<std::string, T> names{{"None", T::None},
                                              {"Forward", T::Forward},
                                              {"ForwardLoop", T::ForwardLoop},
                                              {"ForwardBackwards", T::ForwardBackwards}};
  return LookupName(names, text);
}

// "Loop", "EditorLoop" and "Infinite" stay three distinct values; none is an alias of another.
MagicParticlesEmitterLoopMode ValueConverter<MagicParticlesEmitterLoopMode>::Convert(
    const std::string& text) {
  using T = MagicParticlesEmitterLoopMode;
  static const std::map<std::string, T> names{{"NoLoop", T::NoLoop},
                                              {"Loop", T::Loop},
                                              {"EditorLoop", T::EditorLoop},
                                              {"Infinite", T::Infinite}};
  return LookupName(names, text);
}

MagicParticlesEmitterTransformMode ValueConverter<MagicParticlesEmitterTransformMode>::Convert(
    const std::string& text) {
  using T = MagicParticlesEmitterTransformMode;
  static const std::map<std::string, T> names{{"World", T::World}, {"Local", T::Local}};
  return LookupName(names, text);
}

// "Screen" and "ScreenDirect" select different spaces, so a shortened name silently changes the
// result instead of failing.
rendering::VerticeSpace ValueConverter<rendering::VerticeSpace>::Convert(const std::string& text) {
  using T = rendering::VerticeSpace;
  static const std::map<std::string, T> names{{"NDC", T::NDC},
                                              {"Screen", T::Screen},
                                              {"ScreenDirect", T::ScreenDirect},
                                              {"World", T::World}};
  return LookupName(names, text);
}

// The keys carry Box2D's own b2_ prefix. In Box2D the static body is the value 0, so "dynamicBody"
// without the prefix is not found and yields a body that does not move.
b2BodyType ValueConverter<b2BodyType>::Convert(const std::string& text) {
  static const std::map<std::string, b2BodyType> names{{"b2_staticBody", b2_staticBody},
                                                       {"b2_kinematicBody", b2_kinematicBody},
                                                       {"b2_dynamicBody", b2_dynamicBody}};
  return LookupName(names, text);
}

// Splitting the text is left to the string list converter, and each name is then looked up by
// itself. Order and repeats are kept, so the result has as many entries as the list has names, and
// an unknown name still takes up its place.
std::vector<FixtureID> ValueConverter<std::vector<FixtureID>>::Convert(const std::string& text) {
  std::vector<FixtureID> result;
  // The converted list is a temporary, which the range-based for keeps alive until the loop ends.
  for (const auto& name : ValueConverter<std::vector<std::string>>::Convert(text)) {
    result.push_back(FixtureIDFromText(name));
  }
  return result;
}

}  // namespace vantorq
