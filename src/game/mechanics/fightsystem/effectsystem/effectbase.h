#pragma once
// The common shape of every effect: a behaviour object attached to one entity
// (an item, a status such as a stun, a champion buff, a stat upgrade). Effects
// are built by name by the EffectFactory, held by their owner's
// EffectContainer and reach their owner through an EffectContext.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/events/effectoverwrite.h"
#include "game/events/statrecords.h"
#include "game/mechanics/fightsystem/modifiablestats.h"

namespace vantorq {

class CoreInterface;
class GameObject;

namespace EffectQuery {
// One held effect as the inventory view describes it.
struct Info {
  std::string name;
  std::int32_t stacks = 0;
  std::unordered_map<std::string, float> params;
};
}  // namespace EffectQuery

namespace effectsystem {

namespace EffectFlag {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t Aura = 1;
constexpr std::uint32_t Dot = 2;
constexpr std::uint32_t Hot = 4;
constexpr std::uint32_t Buff = 8;
constexpr std::uint32_t Debuff = 16;
constexpr std::uint32_t System = 32;
constexpr std::uint32_t UserHidden = 64;
constexpr std::uint32_t Champion = 128;
constexpr std::uint32_t ALL = 0xffffffffu;
// Effects with any of these bits are not announced to the player.
constexpr std::uint32_t HiddenFromHud = System | UserHidden;
}  // namespace EffectFlag

// The flag bits of a name as effects.toml writes it; none for an unknown name.
std::optional<std::uint32_t> EffectFlagByName(const std::string& name);

struct EffectCreationData {
  std::string name;  // the definition name the effect was requested under
  std::uint32_t flags = 0;
  std::unordered_map<std::string, std::string> properties;
  std::vector<std::int32_t> valueList;
  std::int32_t stacks = 1;
};

class EffectBase;
class EffectContainer;
using EffectList = EffectContainer;

// What an effect may reach of its owner. The stat hosts may be absent.
class EffectContext {
 public:
  virtual ~EffectContext() = default;
  virtual CoreInterface* GetCore() = 0;
  virtual GameObject* GetGameObject() = 0;
  virtual EffectList& GetEffectList() = 0;
  virtual statsystem::ModifiableStats<statsystem::CommonStats>* GetAttackSpeedModifiers() = 0;
  virtual statsystem::ModifiableStats<statsystem::CommonMovementStats>* GetMovementModifiers() = 0;
  virtual statsystem::ModifiableStats<statsystem::DefenseStats>* GetDefenseStats() = 0;
  virtual statsystem::ModifiableStats<statsystem::AttackStats>* GetAttackStats() = 0;
};

// The host an effect changes; an owner without it refuses the effect with
// "[<class>] invalid stats request '<operation>'".
template <class T>
statsystem::ModifiableStats<T>& RequireStatHost(statsystem::ModifiableStats<T>* host,
                                                const char* effectClass, const char* operation) {
  if (host == nullptr) {
    VANTORQ_THROW("[" << effectClass << "] invalid stats request '" << operation << "'");
  }
  return *host;
}

class EffectBase {
 public:
  EffectBase(EffectList& list, EffectContext& context, const EffectCreationData& data)
      : name(data.name),
        flags(data.flags),
        valueList(data.valueList),
        effectList(list),
        context(context),
        stacks(data.stacks) {}
  virtual ~EffectBase() = default;
  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  virtual void OnAdd() {}
  virtual void Update(float /*dt*/) {}
  virtual void OnRemove() {}
  virtual void OnEffectAdded(EffectBase& /*added*/) {}
  virtual void OnEffectRemoved(EffectBase& /*leaving*/) {}
  // Called after `stacks` was set to the count.
  virtual void SetStacks(std::int32_t /*count*/) {}
  virtual void Reset() {}
  // The class's own text, which HasEffect matches held effects by.
  virtual const char* GetName() const = 0;
  virtual void BuildParams(EffectQuery::Info& /*info*/) const {}

  std::string name;
  std::uint32_t flags;
  std::vector<std::int32_t> valueList;
  EffectList& effectList;
  EffectContext& context;
  std::int32_t stacks;
};

// The parameters of an effect as defined (`base`) and as in use (`current`,
// recomputed from `base` and the stack count by SetStacks).
template <class T>
class EffectData {
 public:
  explicit EffectData(const T& read) : base(read), current(read) {}
  T base;
  T current;
};

}  // namespace effectsystem
}  // namespace vantorq
