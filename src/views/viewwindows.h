#pragma once
// Table, meters, notes and share-to-compare work windows, for the code that names them all by
// this header.

#include "views/comparewindow.h"
#include "views/meterswindow.h"
#include "views/noteswindow.h"
#include "views/tablewindow.h"
