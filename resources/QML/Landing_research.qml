import QtQuick 2.12
import QtQuick.Controls 2.12

Item {
    id: root
    objectName: "main_item_obj"
    width: 800
    height: 800

    signal startQuvarSignal()
    signal connectWorkgroupSignal(string workgroup)
    signal connectUserSignal(string user, string pass)
    signal weatherStationSignal()
    signal showWorkbooksSignal()
    signal showResearchSignal()
    signal openRegisterPageSignal()
    signal openForgotPasswordPageSignal()

    property bool landingVisible: false
    property real refScreenWidth: 1920
    property real refScreenHeight: 1080
    readonly property real scaleFactor: width / refScreenWidth
    // Where the promotional images live; set by the window before the page loads.
    property string promoRootUrl: typeof landingPromoRoot !== "undefined" ? landingPromoRoot : ""
    property alias tickerModel: tickerModel
    property int probeIndex: 0

    function initState() {
        buttonsPanel.state = "initial"
        landingVisible = true
    }

    function scaled(v) { return v * scaleFactor }

    // Probes "/promo/p<n>.png" one after the other; the first answer other than 200 ends it.
    function probeNext() {
        if (promoRootUrl.length === 0)
            return
        var index = probeIndex + 1
        var url = promoRootUrl + "/promo/p" + index + ".png"
        var request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState !== XMLHttpRequest.DONE)
                return
            if (request.status === 200) {
                probeIndex = index
                tickerModel.append({ "url": url })
                probeNext()
            }
        }
        request.open("HEAD", url)
        request.send()
    }

    ListModel { id: tickerModel }

    Item {
        id: leftArea
        x: 0
        y: 0
        width: parent.width * 0.7
        height: parent.height

        SwipeView {
            id: slides
            objectName: "slides_obj"
            anchors.fill: parent
            interactive: false
            Repeater {
                model: [ "qrc:/images/Landing/image3@2x.png", "qrc:/images/Landing/image2@2x.png",
                         "qrc:/images/Landing/image1@2x.png" ]
                Image {
                    source: modelData
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    // Only the first slide shows at once; the others decode off the GUI thread
                    // long before their turn.
                    asynchronous: index > 0
                }
            }
        }

        Timer {
            id: slideTimer
            interval: 5000
            repeat: true
            running: root.landingVisible && slides.count > 0
            onTriggered: slides.currentIndex = (slides.currentIndex + 1) % slides.count
        }

        Image {
            source: "qrc:/images/Landing/zephalon-horizontal.png"
            x: 20
            y: 20
            width: 130
            height: 52
            smooth: true
        }

        Image {
            source: "qrc:/images/Landing/AIBot.png"
            x: 10
            y: root.scaled(100)
            width: root.scaled(196)
            height: root.scaled(86)
            smooth: true
            MouseArea { anchors.fill: parent }
        }

        Column {
            anchors.centerIn: parent
            spacing: 8
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/Landing/quvar-big.png"
                width: root.scaled(200)
                height: width
                smooth: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Quvarin")
                font.family: "Arial"
                font.pointSize: 32
                font.bold: true
                color: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Connected LAB")
                font.family: "Arial"
                font.pointSize: 28
                color: "white"
            }
        }

        Item {
            id: ticker
            objectName: "ticker_obj"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            height: 200
            clip: true
            property alias running: tickerAnimation.running
            property alias rowX: tickerRow.x

            Row {
                id: tickerRow
                spacing: 20
                Repeater { model: tickerModel; delegate: tickerImage }
                Repeater { model: tickerModel; delegate: tickerImage }
                Repeater { model: tickerModel; delegate: tickerImage }
            }

            NumberAnimation {
                id: tickerAnimation
                target: tickerRow
                property: "x"
                from: 0
                to: -tickerRow.width / 2
                duration: Math.max(1, tickerModel.count * 15000)
                loops: Animation.Infinite
                onStopped: tickerRow.x = 0
            }

            onWidthChanged: root.updateTickerAnimation(false)
            onVisibleChanged: root.updateTickerAnimation(false)
        }
    }

    // The software renderer clips rounded rectangles square: the image is painted into a
    // rounded path instead.
    Component {
        id: tickerImage
        Canvas {
            width: 200
            height: 200
            property string imageUrl: url
            renderStrategy: Canvas.Immediate
            Component.onCompleted: loadImage(imageUrl)
            onImageLoaded: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                if (!isImageLoaded(imageUrl))
                    return
                var image = ctx.createImageData(imageUrl)
                var iw = image.width, ih = image.height
                if (iw <= 0 || ih <= 0)
                    return
                var s = Math.min(width / iw, height / ih)
                var dw = iw * s, dh = ih * s
                var r = 20
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, r, r)
                ctx.closePath()
                ctx.clip()
                ctx.drawImage(imageUrl, (width - dw) / 2, (height - dh) / 2, dw, dh)
            }
        }
    }

    function updateTickerAnimation(forceRestart) {
        var mayRun = ticker.visible && tickerModel.count > 0 && landingVisible
        if (!mayRun) {
            if (tickerAnimation.running)
                tickerAnimation.stop()
            else
                tickerRow.x = 0
            return
        }
        if (forceRestart || !tickerAnimation.running) {
            tickerAnimation.stop()
            tickerRow.x = 0
            tickerAnimation.start()
        }
    }

    onLandingVisibleChanged: updateTickerAnimation(false)

    Connections {
        target: tickerModel
        function onCountChanged() { root.updateTickerAnimation(true) }
    }

    Rectangle {
        id: buttonsPanel
        objectName: "buttons_panel_obj"
        x: parent.width * 0.7
        y: 0
        width: parent.width * 0.3
        height: parent.height
        color: "grey"
        state: "initial"
        states: [ State { name: "initial" } ]

        Column {
            anchors.fill: parent
            Repeater {
                model: [
                    { "name": "lab_tile_obj", "tileColor": "#007DC3", "icon": "qrc:/images/Landing/icon-Lab.png",
                      "title": qsTr("Lab"), "titleSize": 30, "subtitle": qsTr("Start an Experiment") },
                    { "name": "workbooks_tile_obj", "tileColor": "#7BC143",
                      "icon": "qrc:/images/Landing/icon-workbook.png", "title": qsTr("Workbooks"),
                      "titleSize": 28, "subtitle": "" },
                    { "name": "weather_tile_obj", "tileColor": "#B3519F",
                      "icon": "qrc:/images/Landing/icon-weatherstation.png", "title": qsTr("Weather Station"),
                      "titleSize": 28, "subtitle": "" },
                    { "name": "research_tile_obj", "tileColor": "#14A5A5",
                      "icon": "qrc:/images/Landing/icont-research.png", "title": qsTr("Research"),
                      "titleSize": 28, "subtitle": "" }
                ]
                Rectangle {
                    objectName: modelData.name
                    width: buttonsPanel.width
                    height: buttonsPanel.height / 4
                    color: modelData.tileColor
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            source: modelData.icon
                            height: root.scaled(64)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.title
                            font.family: "Arial"
                            font.pointSize: modelData.titleSize
                            color: "white"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: modelData.subtitle.length > 0
                            text: modelData.subtitle
                            font.family: "Arial"
                            font.pointSize: 28
                            color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            switch (index) {
                            case 0: root.startQuvarSignal(); break
                            case 1: root.showWorkbooksSignal(); break
                            case 2: root.weatherStationSignal(); break
                            default: root.showResearchSignal(); break
                            }
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        updateTickerAnimation(false)
        probeNext()
    }
}
