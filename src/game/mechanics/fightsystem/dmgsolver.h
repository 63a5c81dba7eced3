#pragma once
// Turns one attack into the damage the defender takes, keeping the part that
// every step contributed.

#include "game/events/damageresult.h"
#include "game/events/statrecords.h"

namespace vantorq::statsystem {

// Works on clamped copies of both records; draws one number from the calling
// thread's random engine for the critical hit. A damage amount or a result
// that is not finite is refused: it is reported and the whole result is 0.
DamageResult SolveDamage(float damage, const AttackStats& attack, const DefenseStats& defense);

namespace detail {
bool IsNormalized(float value);
float SolveCrit(float damage, DamageResult& result, const AttackStats& attack,
                const DefenseStats& defense);
float SolvePiercing(float damage, DamageResult& result, const AttackStats& attack,
                    const DefenseStats& defense);
}  // namespace detail

}  // namespace vantorq::statsystem
