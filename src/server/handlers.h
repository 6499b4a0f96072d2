// The request handlers the dispatcher calls: one plain function per
// operation, taking the request record (read only) and the answer record to
// fill. On failure a handler sets the answer's errcode to the negative code
// and errmsg to its text, and returns the code.
#pragma once

#include <string>

#include "protocol/ObjectClasses.h"

// Handlers with exactly this signature go into the dispatcher's kRoutes as plain function
// pointers. The route, not the handler, decides which pid-file lock is held during the call.
int DO_DataBaseInfo(const Cparameter_t& request, Cparameter_t& answer);
int DO_GetTopicInfo(const Cparameter_t& request, Cparameter_t& answer);
int DO_GetHumanNetInfo(const Cparameter_t& request, Cparameter_t& answer);
// Two request names lead here, GET_SET_INFO and GET_META_INFO_QUERY; the name is not passed on, so
// only the request's fields can tell them apart.
int DO_SetInfo(const Cparameter_t& request, Cparameter_t& answer);
int DO_Retrieve(const Cparameter_t& request, Cparameter_t& answer);
int DO_REVORetrieve(const Cparameter_t& request, Cparameter_t& answer);
int DO_REVOGetDocumentsFromResult(const Cparameter_t& request, Cparameter_t& answer);
// A page of a REVO result set, aggregated and highlighted.
int DO_DocumentsFromREVOResult(const Cparameter_t& request, Cparameter_t& answer);
int DO_MultipleTableRetrieve(const Cparameter_t& request, Cparameter_t& answer);
int DO_MultipleTableRetrieveInResult(const Cparameter_t& request, Cparameter_t& answer);
int DO_RetrieveInResult(const Cparameter_t& request, Cparameter_t& answer);
// Takes the request by value and so has its own copy to change. That breaks the common signature,
// which is why the route wraps it in a lambda.
int DO_RetrieveSimilarDocuments(Cparameter_t request, Cparameter_t& answer);
int DO_RealTimeKeyWord(const Cparameter_t& request, Cparameter_t& answer);
int DO_TopKeyWord(const Cparameter_t& request, Cparameter_t& answer);
int DO_DocumentsFromResult(const Cparameter_t& request, Cparameter_t& answer);
int DO_DocumentsWithIDs(const Cparameter_t& request, Cparameter_t& answer);
int DO_DocumentsWithPrimaryKey(const Cparameter_t& request, Cparameter_t& answer);
// Adds one document, ids only, for each named table that holds a match; finding none at all is the
// error -5409.
int DO_OnlineGetDocumentIdTables(const Cparameter_t& request, Cparameter_t& answer);
int DO_SortBySection(const Cparameter_t& request, Cparameter_t& answer);
int DO_Category(const Cparameter_t& request, Cparameter_t& answer);
int DO_RetrieveDocumentsWithForeignKey(const Cparameter_t& request, Cparameter_t& answer);
int DO_BrowseAllDocuments(const Cparameter_t& request, Cparameter_t& answer);
int DO_MaxSectionValueList(const Cparameter_t& request, Cparameter_t& answer);
// Runs without a lock for a plain read; when sequence_writes is true, Process demands admin access
// and takes the exclusive lock first.
int DO_Sequence(const Cparameter_t& request, Cparameter_t& answer);
int DO_XmlNodesFromResult(const Cparameter_t& request, Cparameter_t& answer);
int DO_XmlNodesWithIDs(const Cparameter_t& request, Cparameter_t& answer);
int DO_XmlNodesInfo(const Cparameter_t& request, Cparameter_t& answer);
int DO_XmlTree(const Cparameter_t& request, Cparameter_t& answer);
int DO_StatisticalSectionManager(const Cparameter_t& request, Cparameter_t& answer);
// The route's lambda supplies db_dir from the configuration. After a success the dispatcher
// refreshes the table set while still holding the exclusive lock.
int DO_OnlineProcessDatabaseSchema(const std::string& db_dir, const Cparameter_t& request, Cparameter_t& answer);
// The new id must be in the answer's first document: the dispatcher's memory_step reads it there
// to update the in-memory sections.
int DO_OnlineAppendDocument(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineUpdateDocument(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineDeleteDocument(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineAppendXMLNode(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineUpdateXMLNode(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineDeleteXMLNode(const Cparameter_t& request, Cparameter_t& answer);
int DO_OnlineMoveXMLNode(const Cparameter_t& request, Cparameter_t& answer);
// Unlike the four XML writes above, it is routed with the shared lock and without the admin check.
int DO_OnlineReproduceXMLNode(const Cparameter_t& request, Cparameter_t& answer);
