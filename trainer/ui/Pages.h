#pragma once
// The three pages of the trainer's tab control.
#include "trainer/ui/ProcessPage.h"
#include "trainer/ui/ProjectPage.h"
#include "trainer/ui/SettingsPage.h"
