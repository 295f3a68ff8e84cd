#pragma once

#include <QString>

#include <memory>

// Which database files the sessions of this process hold open. Sessions share a file; a
// compaction needs it alone, because renaming a file under an open connection would cut that
// connection off from its write-ahead log.
namespace lumo::server::database {

class FileLease {
public:
    FileLease() = default;
    FileLease(FileLease&& other) noexcept;
    FileLease& operator=(FileLease&& other) noexcept;
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;
    ~FileLease();

    bool isValid() const { return !m_path.isEmpty(); }
    void release();

    // Shared use; throws std::runtime_error while the file is being compacted.
    static FileLease shared(const QString& path);
    // Sole use; an invalid lease when any other holder has the file.
    static FileLease exclusive(const QString& path);

private:
    FileLease(QString path, bool exclusive);

    QString m_path;
    bool m_exclusive = false;
};

} // namespace lumo::server::database
