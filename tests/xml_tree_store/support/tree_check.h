// Consistency check of a stored XML table: every root of the root list and
// every node below it has mutually consistent parent, sibling, first-child,
// level, order and type links, and every stored row is reachable from the
// root list exactly once.
#pragma once

#include <string>

#include "reru/reru.h"

// Empty when the table is consistent, else the first fault found.
std::string check_xml_tree(Reru& db, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema);
