// All foundation headers in one, for programs that use most of them; each
// header states its own ownership and sharing rules.
#pragma once

#include "share/Conversion.h"
#include "share/QuarvelDomAttr.h"
#include "share/QuarvelDomErr.h"
#include "share/QuarvelDomParser.h"
#include "share/base64.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/index_type.h"
#include "share/line_sort.h"
#include "share/quarvel_error.h"
#include "share/string_token.h"
#include "share/string_util.h"
#include "share/user_time.h"
