// One request of the example clients, with the client library's own console
// lines silenced: Request writes " free out_data" (and more on failures)
// on standard output, which is these programs' result. On failure the
// answer's errmsg and errcode say why; they are reported on standard error.
#pragma once

#include <iostream>
#include <string>

#include "protocol/ClientLIB.h"
#include "protocol/StdoutRedirect.h"

inline int ask(ClientLIB& client, const std::string& name, Cparameter_t& request, Cparameter_t& answer) {
    const bool silenced = RedirectStdoutInit() == 0;
    const int rc = client.Request(name, request, answer);
    if (silenced) RedirectStdoutClose();
    if (rc != CLIENT_OK) std::cerr << name << " failed: " << answer.errmsg << " (" << answer.errcode << ")\n";
    return rc;
}
