/*
 * Keeps no state: it turns an entry point into its choices and leaves the question and search to
 * AskAndSearch.
 */
#include "link/PortSearch.h"

#include "link/AutoSearch.h"
#include "link/form2.h"
#include "ui/Forms.h"

PortSearch::PortSearch(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("portSearch"));
}

bool PortSearch::askAndSearch(SearchEntry entry)
{
    return AskAndSearch(SearchChoices::of(entry));
}

bool PortSearch::manualSelectionShown()
{
    return Forms::get<form2>().isVisible();
}
