#pragma once

namespace lumo::client {

class ClientDataSet;
class TData;

// The data module's datasets that the tables feature works with. Their names are the system's
// own and other windows share them by name; this is the one place the feature spells them.
class TablesData {
public:
    explicit TablesData(TData& data)
        : m_data(data)
    {
    }

    ClientDataSet& rooms() const;  // CY_House
    ClientDataSet& tables() const; // CY_HouseTable
    // CY_KD: the lines of the table selected on the board, and the lines the ordering dialog
    // edits; checkout closes it, so the board reads it again.
    ClientDataSet& billLines() const;
    ClientDataSet& scratch() const;      // Tmp: one query at a time
    ClientDataSet& freeTables() const;   // Tmpf: the tables a bill may still take
    ClientDataSet& chosenTables() const; // Tmpl: the tables a bill takes

private:
    TData& m_data;
};

} // namespace lumo::client
