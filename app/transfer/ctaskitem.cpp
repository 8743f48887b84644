/*
 * Turns the controller's item into the list's CSendFileItem, mapping receiving, received and
 * fileSize onto its progress fields, and records an offer's file details.
 */
#include "ctaskitem.h"

CSendFileItem CTaskItem::copy() const
{
    CSendFileItem item;
    static_cast<CTransferFields &>(item) = *this;
    item.transfering = receiving;
    item.bytesDone = received;
    item.bytesTotal = fileSize;
    return item;
}

void CTaskItem::describe(const QString &peerName, const QString &name, const QString &desc, int size,
                         const QString &address)
{
    peer = peerName;
    fileName = name;
    fileDesc = desc;
    fileSize = size;
    url = address;
    described = true;
}
