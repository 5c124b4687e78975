#pragma once

// Everything a component author needs from the engine core.

#include "platform/core/Assets.h"
#include "platform/core/Async.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Message.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Task.h"
#include "platform/core/Templates.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
