/*
 * Each accessor looks its dataset up in the shared data module on every call. Only the module
 * reference is held here, so each call returns whatever the module holds under that name now.
 */
#include "client/frontdesk/tables/store/tables_data.h"

#include "client/session/tdata.h"

namespace lumo::client {

ClientDataSet& TablesData::rooms() const
{
    return m_data.dataSet(QStringLiteral("CY_House"));
}

ClientDataSet& TablesData::tables() const
{
    return m_data.dataSet(QStringLiteral("CY_HouseTable"));
}

ClientDataSet& TablesData::billLines() const
{
    return m_data.dataSet(QStringLiteral("CY_KD"));
}

ClientDataSet& TablesData::scratch() const
{
    // Scratch comes from the module's own Tmp accessor rather than by name.
    return m_data.Tmp();
}

ClientDataSet& TablesData::freeTables() const
{
    return m_data.dataSet(QStringLiteral("Tmpf"));
}

ClientDataSet& TablesData::chosenTables() const
{
    return m_data.dataSet(QStringLiteral("Tmpl"));
}

} // namespace lumo::client
