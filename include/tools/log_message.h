// The log message codec: reads one request or answer in the wire form (as
// the server's request log keeps it, text values in Base64) and writes the
// record again as one readable line, root "LogMessage", text values plain.
//
// It is the message codec in its log form (protocol/Message.h, MessageForm):
// the reader knows fewer elements than the wire reader (the others are
// skipped as unknown), judges every version by the number rule (a
// distributed version gets no exemption) and reports a failed message with
// "LogMessage Parsing Error"; the writer writes the log's own element list
// per name, always under version 3.1.30. The log form is for people: the
// reader does not read it back.
//
// One object per message: a second parse adds to the lists of the first.
// Texts from GetOutdata are the caller's (free them). Lines on standard
// output. An object belongs to one thread; no process-wide state is used.
#pragma once

#include <string>

#include "protocol/Message.h"

class LogMessage : public Message {
public:
    LogMessage() : Message(MessageForm::Log) {}

    // 0 read; 2 version refused; 1 bad structure; the DOM parser's code when
    // the text is not XML or kind is neither "XML_BUFFER" nor "XML_FILE".
    int ParseLogMessage(const char* text, std::string kind) { return ParseMessage(text, std::move(kind)); }
    // Appends the log line of the record under the parsed name: 0, or 1
    // (after "Unknown Process Request", envelope with an empty Object) for
    // a name the log form does not write.
    int AssembleLogMessage(const Cparameter_t& record) { return AssembleMessage(record); }

    // The version and the request name of the last message read.
    const std::string& m_version() const { return received_version; }
    const std::string& m_process() const { return body.process; }
};
