import QtQuick
import QtDataVisualization

// The 3-D scatter view, set as the program's wavefront view is set under a software
// renderer: polar, antialiased, no shadows, the lightest point mesh, drawn from one
// buffer; two points.
Scatter3D {
    x: 420
    width: 800
    height: 700
    antialiasing: true
    polar: true
    optimizationHints: AbstractGraph3D.OptimizationStatic
    shadowQuality: AbstractGraph3D.ShadowQualityNone
    scene.activeCamera.cameraPreset: Camera3D.CameraPresetIsometricLeft
    theme: Theme3D {
        type: Theme3D.ThemeEbony
        colorStyle: Theme3D.ColorStyleRangeGradient
    }
    axisX: ValueAxis3D {
        min: 0
        max: 360
    }
    axisZ: ValueAxis3D {
        min: 0
        max: 60
    }

    Scatter3DSeries {
        mesh: Abstract3DSeries.MeshMinimal

        ItemModelScatterDataProxy {
            itemModel: ListModel {
                ListElement { angle: 30; height: 0.2; radius: 12 }
                ListElement { angle: 210; height: -0.3; radius: 36 }
            }
            xPosRole: "angle"
            yPosRole: "height"
            zPosRole: "radius"
        }
    }
}
