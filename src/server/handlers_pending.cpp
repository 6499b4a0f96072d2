// Handlers of the families not built yet: each answers the pending code.
#include "handlers.h"

#include "share/quarvel_error.h"

int handler_pending(Cparameter_t& answer)
{
    answer.errcode = HANDLER_PENDING_CODE;
    answer.errmsg = QuarvelError::GetErrorMsg(HANDLER_PENDING_CODE);
    return HANDLER_PENDING_CODE;
}

int DO_DataBaseInfo(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_GetTopicInfo(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_GetHumanNetInfo(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_SetInfo(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_REVORetrieve(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_REVOGetDocumentsFromResult(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_MultipleTableRetrieve(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_RetrieveSimilarDocuments(Cparameter_t, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_RealTimeKeyWord(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_TopKeyWord(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_DocumentsFromResult(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_DocumentsWithIDs(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_DocumentsWithPrimaryKey(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_Category(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_RetrieveDocumentsWithForeignKey(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_BrowseAllDocuments(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_MaxSectionValueList(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_Sequence(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_XmlNodesFromResult(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_XmlNodesWithIDs(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_XmlNodesInfo(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_XmlTree(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}

int DO_StatisticalSectionManager(const Cparameter_t&, Cparameter_t& answer)
{
    return handler_pending(answer);
}
