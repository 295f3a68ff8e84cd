#pragma once

// Names the schema and the session's rules share.
namespace lumo::schema {

// Triggers with this prefix bump the standing version when users, groups or rights change;
// they are the only writers of Lumo_Standing besides the schema.
inline constexpr char kStandingTriggerPrefix[] = "lumo_standing_";
// The journal of every write; no client statement writes it.
inline constexpr char kJournalTable[] = "AppJournal";

} // namespace lumo::schema
