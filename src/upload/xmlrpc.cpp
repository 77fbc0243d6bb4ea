#include "upload/xmlrpc.h"

XMLRPC::XMLRPC(QObject *parent)
    : QObject(parent)
{
}

XMLRPC::~XMLRPC() = default;

void XMLRPC::Exit()
{
    m_bExited = true;
}
