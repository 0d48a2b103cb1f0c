#pragma once
// The whole device API: formats, descriptions, objects, device, context, swap chain.
#include "gpu/context.h"
#include "gpu/descs.h"
#include "gpu/device.h"
#include "gpu/formats.h"
#include "gpu/objects.h"
#include "gpu/swap_chain.h"
#include "gpu/trace.h"
