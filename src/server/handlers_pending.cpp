// Handlers of the families not built yet: each answers the pending code.
#include "handlers.h"

#include "share/quarvel_error.h"

int handler_pending(Cparameter_t& answer)
{
    answer.errcode = HANDLER_PENDING_CODE;
    answer.errmsg = QuarvelError::GetErrorMsg(HANDLER_PENDING_CODE);
    return HANDLER_PENDING_CODE;
}

int DO_REVORetrieve(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_REVOGetDocumentsFromResult(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}
