#pragma once
// Everything of the tasks module in one include.
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/Progress.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/tasks/WhenAll.h"
