# The figures of SurvivalCurveTest's median cases, from R's survival package (Debian's
# r-cran-survival): Rscript survival_cases.R prints each case's median and its interval
# (NA: none) as survfit(conf.type = "log-log") and quantile() give them.
library(survival)
cases <- list(
  NoRunSawIt = list(t = c(100, 100, 40), e = c(0, 0, 0)),
  AllAtChrononOne = list(t = c(1, 1, 1), e = c(1, 1, 1)),
  OneRunWithTheEvent = list(t = 7, e = 1),
  ExactlyHalf = list(t = c(4, 10), e = c(1, 0)),
  HalfAfterTwoSteps = list(t = c(1, 2, 9, 9), e = c(1, 1, 0, 0)),
  Staircase = list(t = c(10:19, rep(40, 10)), e = c(rep(1, 10), rep(0, 10))),
  TiesAllExtinct = list(t = rep(14:19, c(5, 10, 15, 10, 5, 5)), e = rep(1, 50)),
  TiesJumpOverHalf = list(t = rep(14:19, c(5, 10, 20, 10, 3, 2)), e = rep(1, 50)),
  CensoredBetween = list(t = c(1, 3, 5, 5, 6, 8, 9, 12), e = c(0, 1, 1, 0, 1, 1, 0, 1))
)
for (name in names(cases)) {
  runs <- cases[[name]]
  fit <- survfit(Surv(runs$t, runs$e) ~ 1, conf.type = "log-log")
  q <- quantile(fit, 0.5)
  cat(name, q$quantile, q$lower, q$upper, "\n")
}
