// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

Platform::~Platform() = default;
