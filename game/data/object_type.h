#pragma once

#include "platform/object/enum_traits.h"

#include <cstdint>

/// Type of a piece, of its card and of a slot: a piece fits a slot of equal type.
enum class ObjectType : uint8_t { None = 0, Insert1 = 1, Insert2 = 2, Insert3 = 3, Insert4 = 4 };

/// Kind of level model.
enum class TypeItem : uint8_t { None = 0, PenHuman = 1, Horn = 2, Tank = 3, Truck = 4 };

// Declared beside ObjectType with the same members; nothing refers to them.
enum class PencilType : uint8_t { None = 0, Insert1 = 1, Insert2 = 2, Insert3 = 3, Insert4 = 4 };
enum class HornType : uint8_t { None = 0, Insert1 = 1, Insert2 = 2, Insert3 = 3, Insert4 = 4 };
enum class TankType : uint8_t { None = 0, Insert1 = 1, Insert2 = 2, Insert3 = 3, Insert4 = 4 };
enum class FireTruck : uint8_t { None = 0, Insert1 = 1, Insert2 = 2, Insert3 = 3, Insert4 = 4 };

SNAPFIT_ENUM(ObjectType, {"None", ObjectType::None}, {"Insert1", ObjectType::Insert1},
             {"Insert2", ObjectType::Insert2}, {"Insert3", ObjectType::Insert3},
             {"Insert4", ObjectType::Insert4});
SNAPFIT_ENUM(TypeItem, {"None", TypeItem::None}, {"PenHuman", TypeItem::PenHuman}, {"Horn", TypeItem::Horn},
             {"Tank", TypeItem::Tank}, {"Truck", TypeItem::Truck});
