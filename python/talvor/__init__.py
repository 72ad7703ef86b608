"""The talvor kernel from Python: read a project folder, fit, scan, simulate, and get the results
as numbers, arrays and tables instead of fixed-column files.

    import talvor
    project = talvor.Project("examples/two-titrations")
    result = project.fit()
    result.parameters          # a pandas DataFrame when pandas is installed
    result.plot()              # a matplotlib Figure

Every run happens in a scratch copy of the folder, so the user's files stay as they are unless
``write_back=True`` is asked for. The kernel runs without the GIL: other Python threads go on
while it works.
"""

from .project import Experiment, Parameter, Project, TalvorError, fit_many
from .results import Correlation, ExperimentData, FitResult, ScanResult, Simulation

__all__ = [
    "Correlation",
    "Experiment",
    "ExperimentData",
    "FitResult",
    "Parameter",
    "Project",
    "ScanResult",
    "Simulation",
    "TalvorError",
    "fit_many",
]
