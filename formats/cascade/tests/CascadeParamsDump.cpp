// Prints the 14 training parameters of each cascade file named on the command line, one
// JSON object per line, for the comparison with Python's XML parser.
#include "formats/cascade/CascadeParameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QJsonArray values;
        for (const QString& value : cascade::CascadeParameters(cascade::readParameterTagText(path)))
            values.append(value);
        QJsonObject line{{"file", path}, {"values", values}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    return 0;
}
