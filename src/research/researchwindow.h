#pragma once
// The research work window and the assistant's pop-up, button and keep-on-top filter, for the
// code that names them all by this header.

#include "research/aibotwindow.h"
#include "research/researchprojectwindow.h"
