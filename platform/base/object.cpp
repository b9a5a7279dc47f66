/*
 * Numbers objects from 1 in order of construction, through one shared counter.
 */
#include "platform/base/object.h"

namespace engine {
namespace {
int nextInstanceId = 1;
}

Object::Object() : instanceId_(nextInstanceId++) {}
Object::~Object() = default;

} // namespace engine
