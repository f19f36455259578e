#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The two phases of a one-step motion: from the off state to rest, and from rest to off.
enum class MotionPresetPhase { entrance, exit };
KAVRI_ENUM(MotionPresetPhase, {MotionPresetPhase::entrance, "entrance"}, {MotionPresetPhase::exit, "exit"})

// What a one-step motion does, in the order every kind list shows them.
enum class MotionPresetKind { left, right, bottom, fade, small, large };
KAVRI_ENUM(MotionPresetKind, {MotionPresetKind::left, "left"}, {MotionPresetKind::right, "right"},
           {MotionPresetKind::bottom, "bottom"}, {MotionPresetKind::fade, "fade"}, {MotionPresetKind::small, "small"},
           {MotionPresetKind::large, "large"})

}  // namespace kavri
