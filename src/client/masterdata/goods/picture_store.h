#pragma once

#include <QImage>
#include <QString>

namespace lumo::client {

class ServerConnection;

// One picture per owner record in a picture table (hp_pict for goods): the file's bytes, its
// extension and the owner's key (column ygid, whatever the owner). Replacing a picture is
// one transaction, so an owner never ends with two pictures or none after a failed save.
class TProcBlobObj {
public:
    TProcBlobObj(ServerConnection& connection, QString table);

    // The owner's picture, decoded by its stored extension (.bmp, .jpg, .jpeg); a null image
    // when there is none or the extension is another.
    QImage LoadPicture(const QString& owner);
    // Stores the file as the owner's picture; false when the file cannot be read.
    bool SavePicture(const QString& owner, const QString& fileName);
    void DeletePicture(const QString& owner);
    qint64 NextPictureID();

private:
    ServerConnection& m_connection;
    QString m_table;
};

} // namespace lumo::client
