#pragma once

// The model's scheduler, under the name the history sheet's views include.
#include "model/scheduler.h"
