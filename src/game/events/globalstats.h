#pragma once
// The process-wide stat records.

namespace vantorq::statsystem {

struct GlobalEnemyScalingStats {
  float health = 1.0f;
  float damage = 1.0f;
  float speed = 1.0f;
  float attackRate = 1.0f;
  float amount = 1.0f;
};

struct GlobalCommonStats {
  float damage = 1.0f;
  float timeScale = 1.0f;
  float speed = 1.0f;
  float dropRate = 1.0f;
  float lootLuck = 1.0f;
};

// Made from the bought utility upgrades; all zero until the game starts.
struct GlobalProgressUpgradeStats {
  float maxHealth = 0.0f;
  float dashDistance = 0.0f;
  float dashCooldown = 0.0f;
  float healorbMultiply = 0.0f;
  float merchantDiscount = 0.0f;
  float comboDuration = 0.0f;
  float magnetRadius = 0.0f;
};

}  // namespace vantorq::statsystem
