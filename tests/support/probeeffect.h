/*
 * Lets a test check how an effect list calls its effects: the probe's callbacks append
 * "name:callback" entries to a log shared by the whole process, so the order of calls across
 * several effects can be compared as plain strings. A callback logs first and only then changes
 * the list, which puts its own entry ahead of those the change sets off. RegisterProbe has to run
 * before the factory can build a probe by that name.
 */
#pragma once
// A test effect that records every call it gets, in one shared log, and can be
// told by its "action" property to add or remove effects from its calls:
//   "removeSelfOnAdd", "removeSelfOnUpdate", "addOnUpdate:<name>",
//   "removeOnUpdate:<name>", "removeSelfOnEffectAdded".
// Its "tag" property is required, so that a definition can lack a parameter.

#include <memory>
#include <string>
#include <vector>

#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"

namespace vantorq::test {

// Nothing here empties the log, so entries of earlier tests stay in it until a test clears it.
inline std::vector<std::string>& ProbeLog() {
  static std::vector<std::string> log;
  return log;
}

struct ProbeData {
  std::string tag;
  float amount = 0.0f;
};

class ProbeEffect : public effectsystem::EffectBase, public effectsystem::EffectData<ProbeData> {
 public:
  ProbeEffect(effectsystem::EffectList& list, effectsystem::EffectContext& context,
              const effectsystem::EffectCreationData& data)
      : EffectBase(list, context, data), EffectData<ProbeData>(Read(data)) {
    // Read has run by now, in the initializer list; if it throws, neither "ctor" nor "dtor" is
    // logged. Without an action the string stays empty and matches no branch below.
    const auto it = data.properties.find("action");
    if (it != data.properties.end()) action = it->second;
    Log("ctor");
  }
  ~ProbeEffect() override { Log("dtor"); }

  void OnAdd() override {
    Log("OnAdd");
    if (action == "removeSelfOnAdd") effectList.RemoveEffect(name);
  }
  void Update(float) override {
    Log("Update");
    if (action == "removeSelfOnUpdate") effectList.RemoveEffect(name);
    // 15 is the length of "removeOnUpdate:", as 12 is that of "addOnUpdate:" below, so
    // "removeOnUpdate:burn" removes "burn".
    if (Starts("removeOnUpdate:")) effectList.RemoveEffect(action.substr(15));
    if (Starts("addOnUpdate:")) {
      effectList.AddEffect(
          effectsystem::EffectFactory::Instance().BuildEffect(action.substr(12), context));
    }
  }
  void OnRemove() override { Log("OnRemove"); }
  void OnEffectAdded(EffectBase& added) override {
    Log("OnEffectAdded(" + added.name + ")");
    if (action == "removeSelfOnEffectAdded") effectList.RemoveEffect(this);
  }
  void OnEffectRemoved(EffectBase& leaving) override {
    Log("OnEffectRemoved(" + leaving.name + ")");
  }
  void SetStacks(std::int32_t count) override {
    // Computed from base, not from current, so that repeated calls don't compound: with amount 2,
    // three stacks give 6 and one stack afterwards gives 2 again.
    current.amount = base.amount * static_cast<float>(count);
    Log("SetStacks(" + std::to_string(count) + ")");
  }
  void Reset() override { Log("Reset"); }
  const char* GetName() const override { return "Probe"; }
  void BuildParams(EffectQuery::Info& info) const override {
    info.params["amount"] = current.amount;
  }

  std::string action;

 private:
  static ProbeData Read(const effectsystem::EffectCreationData& data) {
    ProbeData read;
    effectsystem::EffectCreationDataConverter::Get(data, "tag", read.tag);
    effectsystem::EffectCreationDataConverter::Get(data, "amount", read.amount, 1.0f);
    return read;
  }
  // rfind from position 0 can match only at the start, which makes it a prefix test.
  bool Starts(const std::string& prefix) const { return action.rfind(prefix, 0) == 0; }
  void Log(const std::string& what) { ProbeLog().push_back(name + ":" + what); }
};

// Registers the probe under "Probe".
inline void RegisterProbe() {
  effectsystem::EffectFactory::Instance().Register<ProbeEffect>("Probe");
}

}  // namespace vantorq::test
