#pragma once

#include <QList>
#include <QString>

namespace lumo::client {

// One place that refers to a kind of master data: rows of `table` whose `column` holds the key.
// `added` marks places checked here beyond the system's original list.
struct ReferenceSite {
    const char* table;
    const char* column;
    bool added = false;
};

struct ReferenceRule {
    const char* kind; // compared without regard to case
    const char* message;
    QList<ReferenceSite> sites;
};

const QList<ReferenceRule>& referenceRules();
const ReferenceRule* findReferenceRule(const QString& kind);

// The statement that returns a row when the key is referenced, with one "?" per site.
// "YHZ" (user groups, keyed by name) also matches users whose group list holds the group's
// ID, so a user in several groups protects each of them.
QString referenceSql(const ReferenceRule& rule);
int referenceParamCount(const ReferenceRule& rule);

// True when some row refers to the key (no message). Server errors propagate.
bool IsReferenced(const QString& kind, const QString& key);

// Before a delete: the rule's message when the data is referenced, empty when it may go. An
// unknown kind refers to nothing.
QString deleteRefusal(const QString& kind, const QString& key);

} // namespace lumo::client
