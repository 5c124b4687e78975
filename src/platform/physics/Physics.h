#pragma once

// Everything gameplay code needs from the physics layer.

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsListener.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
