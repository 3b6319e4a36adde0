#include "link/AutoSearch.h"

#include "app/frmMain.h"

SearchChoices SearchChoices::startUp()
{
    return {QStringLiteral("Doesn't find QK-4710(Device)"), QStringLiteral("QK-4710 Not Found!"),
            true};
}

SearchChoices SearchChoices::menu()
{
    return {QStringLiteral("QK-4710 ON:No Open"), QStringLiteral("Doesn't find QK-4710(Device)"),
            true};
}

SearchChoices SearchChoices::write()
{
    return {QStringLiteral("QK-4710 ON:No Open"), QStringLiteral("Doesn't find QK-4710(Device)"),
            false};
}

// Scaffolding: the search itself comes with the device-link work.
void AutoSearch(const SearchChoices &) {}

void frmMain::mnure_Click() {}
